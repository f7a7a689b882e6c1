import { ViewPlaceholder } from "./ViewPlaceholder";

export function HistoryView() {
  return <ViewPlaceholder title="CONVERSION HISTORY" />;
}
