import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function MacrosView() {
  return <ViewPlaceholder title="MACROS" />;
}
