import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function WatchView() {
  return <ViewPlaceholder title="WATCH FOLDER" />;
}
