import { ExternalLink } from "lucide-react";
import { openUrl } from "../../bridge";
import { SITE_LINKS } from "../../lib/siteLinks";

/** The program's version, fixed in the page. */
export const APP_VERSION = "1.0.2";

const LINKS = [
  { label: "DOCS", url: SITE_LINKS.docs },
  { label: "SUPPORT", url: SITE_LINKS.support },
  { label: "PRIVACY", url: SITE_LINKS.privacy },
] as const;

export function AboutTab() {
  return (
    <div className="settings-about">
      <div className="settings-about-logo">
        <img src="/icon.png" alt="Quorvex logo" width={96} height={96} />
      </div>
      <h2 className="settings-about-name">QUORVEX</h2>
      <span className="settings-about-version">VERSION {APP_VERSION}</span>
      <p className="settings-about-text">
        Quorvex is the fastest way to convert your images to modern formats like AVIF and WebP. All processing happens locally on your machine — no
        cloud uploads, no privacy concerns.
      </p>
      <div className="settings-about-links">
        {LINKS.map(({ label, url }) => (
          <button
            key={label}
            type="button"
            className="btn-secondary"
            onClick={() => openUrl(url).catch((error) => console.error("Failed to open the website:", error))}
          >
            {label}
            <ExternalLink size={14} aria-hidden="true" />
          </button>
        ))}
      </div>
    </div>
  );
}
