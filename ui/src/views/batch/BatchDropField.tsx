import { FolderX, Layers } from "lucide-react";
import { FOLDER_UNREADABLE, type FolderProblem } from "./batchRules";

export interface BatchDropFieldProps {
  dragging: boolean;
  /** The folder last chosen could not be listed. */
  problem: FolderProblem | null;
}

/**
 * What the empty list shows: where files can come from, or that a drag is over the window;
 * above it, why the folder last chosen listed nothing when it could not be read.
 */
export function BatchDropField({ dragging, problem }: BatchDropFieldProps) {
  return (
    <div className={dragging ? "batch-drop-field is-dragging" : "batch-drop-field"}>
      {problem !== null && !dragging && (
        <div className="batch-folder-problem" role="alert">
          <FolderX size={28} aria-hidden="true" />
          <div>
            <p className="batch-folder-problem-title">{FOLDER_UNREADABLE}</p>
            <p className="batch-folder-problem-path">{problem.folder}</p>
            <p>{problem.detail}</p>
          </div>
        </div>
      )}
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
