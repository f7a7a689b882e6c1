import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function MultiSizeView() {
  return <ViewPlaceholder title="MULTI-SIZE EXPORT" />;
}
