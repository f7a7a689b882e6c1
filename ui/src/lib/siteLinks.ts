// The product website, and the pages of it that the page opens with the system handler.
export const WEBSITE_ADDRESS = "https://halvorn.studio";
export const WEBSITE_NAME = "halvorn.studio";

export const SITE_LINKS = {
  docs: `${WEBSITE_ADDRESS}/docs/`,
  support: `${WEBSITE_ADDRESS}/support/`,
  privacy: `${WEBSITE_ADDRESS}/privacy-policy/`,
  home: `${WEBSITE_ADDRESS}/`,
} as const;
