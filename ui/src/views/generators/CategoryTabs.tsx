import { tabBadge } from "./targetState";
import { targetsOf, type AssetTarget } from "./targets";
import type { GeneratorStatus } from "./useGeneratorRun";

export interface CategoryTabsProps {
  categories: readonly string[];
  targets: readonly AssetTarget[];
  shown: string;
  status: GeneratorStatus;
  /** Tabs drawn dimmed (platforms that are not selected). */
  dimmed?: (category: string) => boolean;
  onShow: (category: string) => void;
}

/** One tab per category with its written count once it has one. */
export function CategoryTabs({ categories, targets, shown, status, dimmed, onShow }: CategoryTabsProps) {
  return (
    <div className="generator-tabs" role="tablist">
      {categories.map((category) => {
        const badge = tabBadge(status, targetsOf(targets, category));
        const classes = ["generator-tab"];
        if (category === shown) classes.push("is-shown");
        if (dimmed?.(category)) classes.push("is-dimmed");
        return (
          <button
            key={category}
            type="button"
            role="tab"
            aria-selected={category === shown}
            className={classes.join(" ")}
            onClick={() => onShow(category)}
          >
            {category}
            {badge && <span className={`generator-badge is-${badge.tone}`}>{badge.text}</span>}
          </button>
        );
      })}
    </div>
  );
}
