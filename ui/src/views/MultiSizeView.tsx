import { ViewPlaceholder } from "./ViewPlaceholder";

export function MultiSizeView() {
  return <ViewPlaceholder title="MULTI-SIZE EXPORT" />;
}
