import { AlertCircle } from "lucide-react";
import { Component, type ReactNode } from "react";
import "./ViewErrorBoundary.css";

interface ViewErrorBoundaryProps {
  /** Offered as the way out when the view cannot be drawn again; absent for the first view. */
  onLeave?: () => void;
  leaveLabel?: string;
  children: ReactNode;
}

interface ViewErrorBoundaryState {
  error: unknown;
}

/**
 * Keeps a view's drawing failure inside the main area: the header, the sidebar and the
 * dialogs stay usable, and the view shows the failure with a way to retry or leave.
 */
export class ViewErrorBoundary extends Component<ViewErrorBoundaryProps, ViewErrorBoundaryState> {
  state: ViewErrorBoundaryState = { error: null };

  static getDerivedStateFromError(error: unknown): ViewErrorBoundaryState {
    return { error: error ?? "unknown error" };
  }

  componentDidCatch(error: unknown): void {
    console.error("The view failed to draw:", error);
  }

  render() {
    if (this.state.error === null) return this.props.children;
    const { onLeave, leaveLabel } = this.props;
    const text = this.state.error instanceof Error ? this.state.error.message : String(this.state.error);
    return (
      <section className="view-error" role="alert">
        <h1 className="view-error-title">
          <AlertCircle size={24} aria-hidden="true" />
          THIS VIEW COULD NOT BE SHOWN
        </h1>
        <p className="view-error-text">{text}</p>
        <div className="view-error-actions">
          <button type="button" className="btn-secondary" onClick={() => this.setState({ error: null })}>
            Try again
          </button>
          {onLeave && (
            <button type="button" className="btn-primary" onClick={onLeave}>
              {leaveLabel}
            </button>
          )}
        </div>
      </section>
    );
  }
}
