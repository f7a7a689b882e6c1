import { ViewPlaceholder } from "./ViewPlaceholder";

export function WebAssetsView() {
  return <ViewPlaceholder title="WEB ASSETS GENERATOR" />;
}
