// The fixed target sets of the two generators, in generation order.

export interface AssetTarget {
  /** The output file's stem and the target's key in the run state. */
  name: string;
  width: number;
  height: number;
  format: "png" | "jpg";
  /** The tab (web assets) or platform (social media) the target belongs to. */
  category: string;
}

export const WEB_ASSET_CATEGORIES = [
  "Favicons",
  "Apple Touch",
  "Android",
  "MS Tiles",
  "PWA",
  "Open Graph",
  "Logos",
] as const;

export const WEB_ASSETS: readonly AssetTarget[] = [
  { name: "favicon-16x16", width: 16, height: 16, format: "png", category: "Favicons" },
  { name: "favicon-32x32", width: 32, height: 32, format: "png", category: "Favicons" },
  { name: "favicon-48x48", width: 48, height: 48, format: "png", category: "Favicons" },
  { name: "favicon-96x96", width: 96, height: 96, format: "png", category: "Favicons" },
  { name: "favicon-128x128", width: 128, height: 128, format: "png", category: "Favicons" },
  { name: "favicon-256x256", width: 256, height: 256, format: "png", category: "Favicons" },
  { name: "apple-touch-icon-57", width: 57, height: 57, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-60", width: 60, height: 60, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-72", width: 72, height: 72, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-76", width: 76, height: 76, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-114", width: 114, height: 114, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-120", width: 120, height: 120, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-144", width: 144, height: 144, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-152", width: 152, height: 152, format: "png", category: "Apple Touch" },
  { name: "apple-touch-icon-180", width: 180, height: 180, format: "png", category: "Apple Touch" },
  { name: "android-chrome-192x192", width: 192, height: 192, format: "png", category: "Android" },
  { name: "android-chrome-384x384", width: 384, height: 384, format: "png", category: "Android" },
  { name: "android-chrome-512x512", width: 512, height: 512, format: "png", category: "Android" },
  { name: "mstile-70x70", width: 70, height: 70, format: "png", category: "MS Tiles" },
  { name: "mstile-144x144", width: 144, height: 144, format: "png", category: "MS Tiles" },
  { name: "mstile-150x150", width: 150, height: 150, format: "png", category: "MS Tiles" },
  { name: "mstile-310x150", width: 310, height: 150, format: "png", category: "MS Tiles" },
  { name: "mstile-310x310", width: 310, height: 310, format: "png", category: "MS Tiles" },
  { name: "pwa-maskable-192", width: 192, height: 192, format: "png", category: "PWA" },
  { name: "pwa-maskable-512", width: 512, height: 512, format: "png", category: "PWA" },
  { name: "og-image", width: 1200, height: 630, format: "jpg", category: "Open Graph" },
  { name: "twitter-card", width: 1200, height: 600, format: "jpg", category: "Open Graph" },
  { name: "logo-16", width: 16, height: 16, format: "png", category: "Logos" },
  { name: "logo-32", width: 32, height: 32, format: "png", category: "Logos" },
  { name: "logo-64", width: 64, height: 64, format: "png", category: "Logos" },
  { name: "logo-128", width: 128, height: 128, format: "png", category: "Logos" },
  { name: "logo-256", width: 256, height: 256, format: "png", category: "Logos" },
  { name: "logo-512", width: 512, height: 512, format: "png", category: "Logos" },
];

export const SOCIAL_PLATFORMS = [
  "Instagram",
  "YouTube",
  "TikTok",
  "Facebook",
  "Twitter/X",
  "LinkedIn",
  "Pinterest",
  "Twitch",
  "Discord",
] as const;

export const SOCIAL_SIZES: readonly AssetTarget[] = [
  { name: "instagram-square", width: 1080, height: 1080, format: "jpg", category: "Instagram" },
  { name: "instagram-portrait", width: 1080, height: 1350, format: "jpg", category: "Instagram" },
  { name: "instagram-landscape", width: 1080, height: 566, format: "jpg", category: "Instagram" },
  { name: "instagram-story", width: 1080, height: 1920, format: "jpg", category: "Instagram" },
  { name: "instagram-reel", width: 1080, height: 1920, format: "jpg", category: "Instagram" },
  { name: "instagram-profile", width: 320, height: 320, format: "jpg", category: "Instagram" },
  { name: "youtube-thumbnail", width: 1280, height: 720, format: "jpg", category: "YouTube" },
  { name: "youtube-thumbnail-hd", width: 1920, height: 1080, format: "jpg", category: "YouTube" },
  { name: "youtube-banner", width: 2560, height: 1440, format: "jpg", category: "YouTube" },
  { name: "youtube-profile", width: 800, height: 800, format: "jpg", category: "YouTube" },
  { name: "youtube-shorts", width: 1080, height: 1920, format: "jpg", category: "YouTube" },
  { name: "tiktok-video", width: 1080, height: 1920, format: "jpg", category: "TikTok" },
  { name: "tiktok-profile", width: 200, height: 200, format: "jpg", category: "TikTok" },
  { name: "facebook-post", width: 1200, height: 630, format: "jpg", category: "Facebook" },
  { name: "facebook-cover", width: 820, height: 312, format: "jpg", category: "Facebook" },
  { name: "facebook-profile", width: 170, height: 170, format: "jpg", category: "Facebook" },
  { name: "facebook-event", width: 1920, height: 1080, format: "jpg", category: "Facebook" },
  { name: "facebook-story", width: 1080, height: 1920, format: "jpg", category: "Facebook" },
  { name: "twitter-post", width: 1200, height: 675, format: "jpg", category: "Twitter/X" },
  { name: "twitter-header", width: 1500, height: 500, format: "jpg", category: "Twitter/X" },
  { name: "twitter-profile", width: 400, height: 400, format: "jpg", category: "Twitter/X" },
  { name: "linkedin-post", width: 1200, height: 627, format: "jpg", category: "LinkedIn" },
  { name: "linkedin-cover", width: 1584, height: 396, format: "jpg", category: "LinkedIn" },
  { name: "linkedin-profile", width: 400, height: 400, format: "jpg", category: "LinkedIn" },
  { name: "linkedin-company-cover", width: 1128, height: 191, format: "jpg", category: "LinkedIn" },
  { name: "pinterest-pin", width: 1000, height: 1500, format: "jpg", category: "Pinterest" },
  { name: "pinterest-square", width: 1000, height: 1000, format: "jpg", category: "Pinterest" },
  { name: "pinterest-long", width: 600, height: 1260, format: "jpg", category: "Pinterest" },
  { name: "pinterest-profile", width: 165, height: 165, format: "jpg", category: "Pinterest" },
  { name: "twitch-banner", width: 1200, height: 480, format: "jpg", category: "Twitch" },
  { name: "twitch-profile", width: 800, height: 800, format: "jpg", category: "Twitch" },
  { name: "twitch-offline", width: 1920, height: 1080, format: "jpg", category: "Twitch" },
  { name: "discord-avatar", width: 128, height: 128, format: "png", category: "Discord" },
  { name: "discord-banner", width: 960, height: 540, format: "jpg", category: "Discord" },
  { name: "discord-server-icon", width: 512, height: 512, format: "png", category: "Discord" },
];

export function targetsOf(targets: readonly AssetTarget[], category: string): AssetTarget[] {
  return targets.filter((target) => target.category === category);
}
