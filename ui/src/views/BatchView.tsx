import { ViewPlaceholder } from "./ViewPlaceholder";

export function BatchView() {
  return <ViewPlaceholder title="BATCH PROCESS" />;
}
