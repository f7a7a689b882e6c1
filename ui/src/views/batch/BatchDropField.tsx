import { Layers } from "lucide-react";

/** What the empty list shows: where files can come from, or that a drag is over the window. */
export function BatchDropField({ dragging }: { dragging: boolean }) {
  return (
    <div className={dragging ? "batch-drop-field is-dragging" : "batch-drop-field"}>
      <Layers size={56} aria-hidden="true" />
      <h2>BATCH CONVERSION</h2>
      {dragging ? (
        <p>Drop to add files or a folder to the batch.</p>
      ) : (
        <p>
          Drop a folder or multiple image files here, or click Select Input Folder. Every file is converted in
          parallel on the native side for maximum speed.
        </p>
      )}
    </div>
  );
}
