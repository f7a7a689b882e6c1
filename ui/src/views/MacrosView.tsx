import { ViewPlaceholder } from "./ViewPlaceholder";

export function MacrosView() {
  return <ViewPlaceholder title="MACROS" />;
}
