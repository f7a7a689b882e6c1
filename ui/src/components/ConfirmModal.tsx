import { AlertTriangle } from "lucide-react";
import { useEffect, useRef } from "react";
import { ModalFrame } from "./ModalFrame";

export interface ConfirmModalProps {
  open: boolean;
  title: string;
  message: string;
  confirmText?: string;
  cancelText?: string;
  tone?: "default" | "danger";
  onConfirm: () => void;
  onCancel: () => void;
}

export function ConfirmModal({
  open,
  title,
  message,
  confirmText = "Confirm",
  cancelText = "Cancel",
  tone = "default",
  onConfirm,
  onCancel,
}: ConfirmModalProps) {
  const cancelRef = useRef<HTMLButtonElement>(null);
  const onCancelRef = useRef(onCancel);
  onCancelRef.current = onCancel;

  useEffect(() => {
    if (!open) return;
    cancelRef.current?.focus();
    // Capture phase on the document: runs before the page's shortcut listener and keeps
    // Escape from closing the settings window or cancelling a conversion behind the dialog.
    const onKey = (event: KeyboardEvent) => {
      if (event.key !== "Escape") return;
      event.preventDefault();
      event.stopPropagation();
      event.stopImmediatePropagation();
      onCancelRef.current();
    };
    document.addEventListener("keydown", onKey, true);
    return () => document.removeEventListener("keydown", onKey, true);
  }, [open]);

  if (!open) return null;
  const danger = tone === "danger";
  return (
    <ModalFrame
      role="alertdialog"
      title={title}
      message={message}
      danger={danger}
      icon={<AlertTriangle size={22} aria-hidden="true" />}
      onBackdropClick={onCancel}
    >
      <div className="modal-actions">
        <button ref={cancelRef} type="button" className="btn-secondary" onClick={onCancel}>
          {cancelText}
        </button>
        <button type="button" className={danger ? "btn-danger" : "btn-primary"} onClick={onConfirm}>
          {confirmText}
        </button>
      </div>
    </ModalFrame>
  );
}
