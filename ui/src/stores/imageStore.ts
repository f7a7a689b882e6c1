import { create } from "zustand";
import type { ImageInfo } from "../types/records";

export interface ImageStore {
  currentImage: ImageInfo | null;
  comparisonUrl: string | null;
  setCurrentImage: (image: ImageInfo | null) => void;
  setComparisonUrl: (url: string | null) => void;
}

export const useImageStore = create<ImageStore>()((set) => ({
  currentImage: null,
  comparisonUrl: null,
  // The comparison belongs to one image: it survives only a reload of the same path.
  setCurrentImage: (image) =>
    set((state) => ({
      currentImage: image,
      comparisonUrl:
        image !== null && state.currentImage !== null && image.path === state.currentImage.path
          ? state.comparisonUrl
          : null,
    })),
  setComparisonUrl: (url) => set({ comparisonUrl: url }),
}));
