// The batch view's own state, kept only while the view is shown, and every change to it.
import type { BatchResult, ConversionProgress, OutputFormat } from "../../types/records";
import { applyProgress, matchBatchResult, type BatchItem, type FolderProblem } from "./batchRules";

export interface BatchState {
  /** In the order added. */
  rows: BatchItem[];
  inputFolder: string | null;
  outputFolder: string | null;
  /** A folder is being read. */
  loading: boolean;
  /** A batch runs. */
  processing: boolean;
  /** Files are dragged over the window. */
  dragging: boolean;
  progress: ConversionProgress | null;
  /** The last folder read failed: shown until the list changes. */
  folderProblem: FolderProblem | null;
}

export const INITIAL_BATCH_STATE: BatchState = {
  rows: [],
  inputFolder: null,
  outputFolder: null,
  loading: false,
  processing: false,
  dragging: false,
  progress: null,
  folderProblem: null,
};

export type BatchAction =
  | { type: "folderReading"; folder: string }
  | { type: "folderRead"; rows: BatchItem[] }
  | { type: "folderFailed"; problem: FolderProblem }
  | { type: "inputFolderGuessed"; folder: string | null }
  | { type: "rowsAdded"; rows: BatchItem[] }
  | { type: "outputChosen"; folder: string }
  | { type: "dragging"; dragging: boolean }
  | { type: "started" }
  | { type: "progress"; progress: ConversionProgress }
  | { type: "runCompleted" }
  | { type: "finished"; answer: BatchResult; request: { inputPaths: string[]; format: OutputFormat } }
  | { type: "failed"; error: string }
  | { type: "removed"; path: string }
  | { type: "cleared" };

const notCompleted = (row: BatchItem) => row.status !== "completed";

export function batchReducer(state: BatchState, action: BatchAction): BatchState {
  switch (action.type) {
    case "folderReading":
      return { ...state, loading: true, rows: [], inputFolder: action.folder, folderProblem: null };
    case "folderRead":
      return { ...state, loading: false, rows: action.rows };
    case "folderFailed":
      return { ...state, loading: false, rows: [], folderProblem: action.problem };
    case "inputFolderGuessed":
      return state.inputFolder === null ? { ...state, inputFolder: action.folder } : state;
    case "rowsAdded": {
      const known = new Set(state.rows.map((row) => row.path));
      const fresh: BatchItem[] = [];
      for (const row of action.rows) {
        if (known.has(row.path)) continue;
        known.add(row.path);
        fresh.push(row);
      }
      return fresh.length === 0 ? state : { ...state, rows: [...state.rows, ...fresh], folderProblem: null };
    }
    case "outputChosen":
      return { ...state, outputFolder: action.folder };
    case "dragging":
      return state.dragging === action.dragging ? state : { ...state, dragging: action.dragging };
    case "started":
      return {
        ...state,
        processing: true,
        progress: null,
        rows: state.rows.map((row) =>
          notCompleted(row) ? { path: row.path, name: row.name, info: row.info, status: "pending" } : row,
        ),
      };
    case "progress":
      return { ...state, progress: action.progress, rows: applyProgress(state.rows, action.progress) };
    case "runCompleted":
      return state.progress === null ? state : { ...state, progress: null };
    case "finished":
      return {
        ...state,
        processing: false,
        progress: null,
        rows: matchBatchResult(state.rows, action.answer, action.request),
      };
    case "failed":
      return {
        ...state,
        processing: false,
        progress: null,
        rows: state.rows.map((row) =>
          notCompleted(row)
            ? { path: row.path, name: row.name, info: row.info, status: "error", error: action.error }
            : row,
        ),
      };
    case "removed":
      return { ...state, rows: state.rows.filter((row) => row.path !== action.path) };
    case "cleared":
      return { ...state, rows: [], inputFolder: null, outputFolder: null, folderProblem: null };
  }
}
