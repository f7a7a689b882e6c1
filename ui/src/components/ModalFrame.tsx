import { useId, type MouseEvent, type ReactNode } from "react";
import "./ModalFrame.css";

export interface ModalFrameProps {
  /** "alertdialog" for a confirmation that interrupts the user. */
  role?: "dialog" | "alertdialog";
  title: string;
  /** Shown under the band and describes the dialog to assistive technology. */
  message?: string;
  danger?: boolean;
  /** Drawn before the title in the band. */
  icon?: ReactNode;
  /** Drawn at the far end of the band (a close button). */
  bandEnd?: ReactNode;
  /** Extra class of the box (a wider box). */
  className?: string;
  /** A click on the backdrop; clicks inside the box never reach it. Without it the backdrop ignores clicks. */
  onBackdropClick?: () => void;
  children?: ReactNode;
}

const keepInside = (event: MouseEvent) => event.stopPropagation();

/** The page's modal look: a backdrop over the whole window and a box with a coloured title band. */
export function ModalFrame({
  role = "dialog",
  title,
  message,
  danger = false,
  icon,
  bandEnd,
  className,
  onBackdropClick,
  children,
}: ModalFrameProps) {
  const titleId = useId();
  const messageId = useId();
  return (
    <div className="modal-backdrop" onClick={onBackdropClick}>
      <div
        className={className ? `modal-box ${className}` : "modal-box"}
        role={role}
        aria-modal="true"
        aria-labelledby={titleId}
        aria-describedby={message === undefined ? undefined : messageId}
        onClick={onBackdropClick && keepInside}
      >
        <div className={danger ? "modal-band is-danger" : "modal-band"}>
          {icon}
          <h2 id={titleId}>{title}</h2>
          {bandEnd && <div className="modal-band-end">{bandEnd}</div>}
        </div>
        {message !== undefined && (
          <p id={messageId} className="modal-message">
            {message}
          </p>
        )}
        {children}
      </div>
    </div>
  );
}
