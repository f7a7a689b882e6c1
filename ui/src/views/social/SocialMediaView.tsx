import { ViewPlaceholder } from "../../components/ViewPlaceholder";

export function SocialMediaView() {
  return <ViewPlaceholder title="SOCIAL MEDIA GENERATOR" />;
}
