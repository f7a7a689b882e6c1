// The one table of views: sidebar order, the id kept in the UI store as `currentView`,
// the sidebar's label and icon, and the component the main area shows. A new view is
// a folder under src/views/ and one line here.
import { Bookmark, Code2, Eye, History, Image, Layers, Maximize2, Share2, Wand2, type LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import { BatchView } from "../views/batch/BatchView";
import { ConvertView } from "../views/convert/ConvertView";
import { SocialMediaView } from "../views/generators/SocialMediaView";
import { WebAssetsView } from "../views/generators/WebAssetsView";
import { HistoryView } from "../views/history/HistoryView";
import { MacrosView } from "../views/macros/MacrosView";
import { MultiSizeView } from "../views/multisize/MultiSizeView";
import { PresetsView } from "../views/presets/PresetsView";
import { WatchView } from "../views/watch/WatchView";

const VIEW_TABLE = [
  { id: "convert", label: "CONVERT", icon: Image, component: ConvertView },
  { id: "batch", label: "BATCH PROCESS", icon: Layers, component: BatchView },
  { id: "multisize", label: "MULTI-SIZE", icon: Maximize2, component: MultiSizeView },
  { id: "watch", label: "WATCH FOLDER", icon: Eye, component: WatchView },
  { id: "macros", label: "MACROS", icon: Wand2, component: MacrosView },
  { id: "webassets", label: "WEB ASSETS", icon: Code2, component: WebAssetsView },
  { id: "social", label: "SOCIAL MEDIA", icon: Share2, component: SocialMediaView },
  { id: "history", label: "HISTORY", icon: History, component: HistoryView },
  { id: "presets", label: "PRESETS", icon: Bookmark, component: PresetsView },
] as const;

export type ViewId = (typeof VIEW_TABLE)[number]["id"];

export interface SidebarItem {
  id: ViewId;
  label: string;
  icon: LucideIcon;
  component: ComponentType;
}

export const SIDEBAR_ITEMS: readonly SidebarItem[] = VIEW_TABLE;

/** The view shown for an id; the first view for one the table does not know. */
export function viewComponent(id: ViewId): ComponentType {
  return (SIDEBAR_ITEMS.find((item) => item.id === id) ?? SIDEBAR_ITEMS[0]).component;
}
