// The one table of views: the sidebar's label and icon and the component the main area
// shows for each id kept in the UI store as `currentView`. A new view is a folder under
// src/views/, its id in lib/viewIds and one line here.
import { Bookmark, Code2, Eye, History, Image, Layers, Maximize2, Share2, Wand2, type LucideIcon } from "lucide-react";
import type { ComponentType } from "react";
import { VIEW_IDS, type ViewId } from "../lib/viewIds";
import { BatchView } from "../views/batch/BatchView";
import { ConvertView } from "../views/convert/ConvertView";
import { SocialMediaView } from "../views/generators/SocialMediaView";
import { WebAssetsView } from "../views/generators/WebAssetsView";
import { HistoryView } from "../views/history/HistoryView";
import { MacrosView } from "../views/macros/MacrosView";
import { MultiSizeView } from "../views/multisize/MultiSizeView";
import { PresetsView } from "../views/presets/PresetsView";
import { WatchView } from "../views/watch/WatchView";

// Keyed by id so that every id of VIEW_IDS must have its entry; the order is VIEW_IDS's.
const VIEW_TABLE: Record<ViewId, Omit<SidebarItem, "id">> = {
  convert: { label: "CONVERT", icon: Image, component: ConvertView },
  batch: { label: "BATCH PROCESS", icon: Layers, component: BatchView },
  multisize: { label: "MULTI-SIZE", icon: Maximize2, component: MultiSizeView },
  watch: { label: "WATCH FOLDER", icon: Eye, component: WatchView },
  macros: { label: "MACROS", icon: Wand2, component: MacrosView },
  webassets: { label: "WEB ASSETS", icon: Code2, component: WebAssetsView },
  social: { label: "SOCIAL MEDIA", icon: Share2, component: SocialMediaView },
  history: { label: "HISTORY", icon: History, component: HistoryView },
  presets: { label: "PRESETS", icon: Bookmark, component: PresetsView },
};

export interface SidebarItem {
  id: ViewId;
  label: string;
  icon: LucideIcon;
  component: ComponentType;
}

export const SIDEBAR_ITEMS: readonly SidebarItem[] = VIEW_IDS.map((id) => ({ id, ...VIEW_TABLE[id] }));

/** The view shown for an id; the first view for one the table does not know. */
export function viewComponent(id: ViewId): ComponentType {
  return (SIDEBAR_ITEMS.find((item) => item.id === id) ?? SIDEBAR_ITEMS[0]).component;
}
