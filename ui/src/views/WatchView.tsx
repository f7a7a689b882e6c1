import { ViewPlaceholder } from "./ViewPlaceholder";

export function WatchView() {
  return <ViewPlaceholder title="WATCH FOLDER" />;
}
