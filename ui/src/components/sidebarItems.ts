import { Bookmark, Code2, Eye, History, Image, Layers, Maximize2, Share2, Wand2, type LucideIcon } from "lucide-react";
import type { ViewId } from "../stores/uiStore";

export interface SidebarItem {
  id: ViewId;
  label: string;
  icon: LucideIcon;
}

export const SIDEBAR_ITEMS: readonly SidebarItem[] = [
  { id: "convert", label: "CONVERT", icon: Image },
  { id: "batch", label: "BATCH PROCESS", icon: Layers },
  { id: "multisize", label: "MULTI-SIZE", icon: Maximize2 },
  { id: "watch", label: "WATCH FOLDER", icon: Eye },
  { id: "macros", label: "MACROS", icon: Wand2 },
  { id: "webassets", label: "WEB ASSETS", icon: Code2 },
  { id: "social", label: "SOCIAL MEDIA", icon: Share2 },
  { id: "history", label: "HISTORY", icon: History },
  { id: "presets", label: "PRESETS", icon: Bookmark },
];

export const SUPPORT_PAGE_URL = "https://halvorn.studio/support/";
