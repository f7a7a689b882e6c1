// Where the batch rows come from: a folder (dialog or a dropped folder), dropped files,
// and the output folder dialog.
import { useCallback, useRef, type Dispatch } from "react";
import { errorText, readDir } from "../../bridge";
import { fileName } from "../../lib/format";
import { pickFolder } from "../../lib/pickers";
import { useWindowDragDrop } from "../../hooks/useWindowDragDrop";
import {
  folderProblem,
  isAcceptedImage,
  joinFolderPath,
  parentFolder,
  pendingRow,
  type BatchItem,
  type FolderProblem,
} from "./batchRules";
import type { BatchAction } from "./batchState";
import { withImageInfo } from "./withImageInfo";

export interface BatchSources {
  selectInputFolder: () => void;
  selectOutputFolder: () => void;
}

export function useBatchSources(dispatch: Dispatch<BatchAction>): BatchSources {
  // A folder read that a newer one has replaced must not land its rows.
  const latestRead = useRef(0);

  const readFolder = useCallback(
    async (folder: string) => {
      const read = ++latestRead.current;
      dispatch({ type: "folderReading", folder });
      let rows: BatchItem[] = [];
      let problem: FolderProblem | null = null;
      try {
        const entries = await readDir(folder);
        const listed = entries
          .filter((entry) => entry.isFile && isAcceptedImage(entry.name))
          .map((entry) => pendingRow(joinFolderPath(folder, entry.name), entry.name));
        rows = await withImageInfo(listed);
      } catch (error) {
        console.error("Failed to read folder:", error);
        problem = folderProblem(folder, errorText(error));
      }
      if (read !== latestRead.current) return;
      dispatch(problem === null ? { type: "folderRead", rows } : { type: "folderFailed", problem });
    },
    [dispatch],
  );

  const selectInputFolder = useCallback(() => {
    pickFolder("Select folder with images").then(
      (folder) => {
        if (folder !== null) void readFolder(folder);
      },
      (error) => console.error("Failed to select folder:", error),
    );
  }, [readFolder]);

  const selectOutputFolder = useCallback(() => {
    pickFolder("Select output folder").then(
      (folder) => {
        if (folder !== null) dispatch({ type: "outputChosen", folder });
      },
      (error) => console.error("Failed to select output folder:", error),
    );
  }, [dispatch]);

  const onDrop = useCallback(
    async (paths: string[]) => {
      dispatch({ type: "dragging", dragging: false });
      // One path that is not an image is taken for a folder.
      if (paths.length === 1 && !isAcceptedImage(paths[0])) return readFolder(paths[0]);
      const kept = paths.filter(isAcceptedImage);
      if (kept.length === 0) return;
      dispatch({ type: "inputFolderGuessed", folder: parentFolder(kept[0]) });
      const rows = await withImageInfo(kept.map((path) => pendingRow(path, fileName(path))));
      dispatch({ type: "rowsAdded", rows });
    },
    [dispatch, readFolder],
  );
  const onEnter = useCallback(() => dispatch({ type: "dragging", dragging: true }), [dispatch]);
  const onLeave = useCallback(() => dispatch({ type: "dragging", dragging: false }), [dispatch]);
  useWindowDragDrop(onDrop, onEnter, onLeave);

  return { selectInputFolder, selectOutputFolder };
}
