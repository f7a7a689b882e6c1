import { ViewPlaceholder } from "../../components/ViewPlaceholder";
import "./convert.css";

/** Two equal columns: drop area above the preview on the left, the settings panel on the right. */
export function ConvertView() {
  return (
    <div className="convert-layout">
      <div className="convert-column">
        <ViewPlaceholder title="CONVERT" />
      </div>
      <div className="convert-column convert-panel">
        <ViewPlaceholder title="CONVERSION SETTINGS" />
      </div>
    </div>
  );
}
