import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function WebAssetsView() {
  return <ViewPlaceholder title="WEB ASSETS GENERATOR" />;
}
