import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function BatchView() {
  return <ViewPlaceholder title="BATCH PROCESS" />;
}
