import { useEffect, useRef } from "react";
import { ModalFrame } from "./ModalFrame";

export interface ConfirmDialogProps {
  title: string;
  message: string;
  confirmLabel: string;
  cancelLabel?: string;
  danger?: boolean;
  onCancel: () => void;
  onConfirm: () => void;
}

/** A confirmation that only its buttons close: no keys, no backdrop click. */
export function ConfirmDialog({
  title,
  message,
  confirmLabel,
  cancelLabel = "CANCEL",
  danger = false,
  onCancel,
  onConfirm,
}: ConfirmDialogProps) {
  const confirmRef = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    confirmRef.current?.focus();
  }, []);

  return (
    <ModalFrame title={title} message={message} danger={danger}>
      <div className="modal-actions">
        <button type="button" className="btn-secondary" onClick={onCancel}>
          {cancelLabel}
        </button>
        <button ref={confirmRef} type="button" className={danger ? "btn-danger" : "btn-primary"} onClick={onConfirm}>
          {confirmLabel}
        </button>
      </div>
    </ModalFrame>
  );
}
