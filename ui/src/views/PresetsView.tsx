import { ViewPlaceholder } from "./ViewPlaceholder";

export function PresetsView() {
  return <ViewPlaceholder title="CONVERSION PRESETS" />;
}
