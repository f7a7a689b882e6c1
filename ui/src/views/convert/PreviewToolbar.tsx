import { Columns2, Maximize, Minimize, ZoomIn, ZoomOut } from "lucide-react";

export type PreviewMode = "original" | "preview" | "compare";

interface ModeTab {
  mode: PreviewMode;
  label: string;
  /** Tooltip once there is a converted output, and while there is none (then the tab is disabled). */
  title?: string;
  disabledTitle?: string;
}

const MODE_TABS: readonly ModeTab[] = [
  { mode: "original", label: "Original" },
  {
    mode: "preview",
    label: "Preview",
    title: "View converted image",
    disabledTitle: "Convert an image first to preview",
  },
  {
    mode: "compare",
    label: "Compare",
    title: "Compare original vs converted",
    disabledTitle: "Convert an image first to compare",
  },
];

export interface PreviewToolbarProps {
  mode: PreviewMode;
  onMode: (mode: PreviewMode) => void;
  /** A converted output exists for the loaded image. */
  converted: boolean;
  zoom: number;
  onZoomOut: () => void;
  onZoomReset: () => void;
  onZoomIn: () => void;
  fullscreen: boolean;
  onFullscreen: () => void;
}

export function PreviewToolbar(props: PreviewToolbarProps) {
  const { mode, onMode, converted, zoom, fullscreen } = props;
  return (
    <div className="convert-preview-toolbar">
      <div role="tablist" aria-label="Image preview view mode" className="convert-preview-tabs">
        {MODE_TABS.map((tab) => {
          const disabled = tab.mode !== "original" && !converted;
          return (
            <button
              key={tab.mode}
              type="button"
              role="tab"
              aria-selected={mode === tab.mode}
              className={mode === tab.mode ? "convert-preview-tab is-selected" : "convert-preview-tab"}
              disabled={disabled}
              title={disabled ? tab.disabledTitle : tab.title}
              onClick={() => onMode(tab.mode)}
            >
              {tab.mode === "compare" && <Columns2 size={16} aria-hidden="true" />}
              {tab.label}
            </button>
          );
        })}
      </div>
      <div className="convert-preview-zoom">
        <button type="button" className="convert-preview-tool" aria-label="Zoom out" title="Zoom out" onClick={props.onZoomOut}>
          <ZoomOut size={18} aria-hidden="true" />
        </button>
        <button type="button" className="convert-preview-tool convert-preview-zoom-value" aria-label="Reset zoom" title="Reset zoom" onClick={props.onZoomReset}>
          {`${zoom}%`}
        </button>
        <button type="button" className="convert-preview-tool" aria-label="Zoom in" title="Zoom in" onClick={props.onZoomIn}>
          <ZoomIn size={18} aria-hidden="true" />
        </button>
        <button
          type="button"
          className="convert-preview-tool"
          aria-label={fullscreen ? "Exit fullscreen" : "Enter fullscreen"}
          title={fullscreen ? "Exit fullscreen" : "Enter fullscreen"}
          onClick={props.onFullscreen}
        >
          {fullscreen ? <Minimize size={18} aria-hidden="true" /> : <Maximize size={18} aria-hidden="true" />}
        </button>
      </div>
    </div>
  );
}
