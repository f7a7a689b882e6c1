import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function HistoryView() {
  return <ViewPlaceholder title="CONVERSION HISTORY" />;
}
