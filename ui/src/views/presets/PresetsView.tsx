import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function PresetsView() {
  return <ViewPlaceholder title="CONVERSION PRESETS" />;
}
