import { ViewPlaceholder } from "./ViewPlaceholder";

export function SocialMediaView() {
  return <ViewPlaceholder title="SOCIAL MEDIA GENERATOR" />;
}
