// The ids of the page's views in sidebar order. They sit below the stores and the frame
// so that the UI store can name them without reaching up to the frame's table of views.
export const VIEW_IDS = ["convert", "batch", "multisize", "watch", "macros", "webassets", "social", "history", "presets"] as const;

export type ViewId = (typeof VIEW_IDS)[number];
