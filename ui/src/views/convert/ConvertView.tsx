import { ConversionSettingsPanel } from "./ConversionSettingsPanel";
import { DropZone } from "./DropZone";
import { ImagePreview } from "./ImagePreview";
import "./convert.css";

/** Two equal columns: drop area above the preview on the left, the settings panel on the right. */
export function ConvertView() {
  return (
    <div className="convert-layout">
      <div className="convert-column">
        <DropZone />
        <ImagePreview />
      </div>
      <div className="convert-column">
        <ConversionSettingsPanel />
      </div>
    </div>
  );
}
