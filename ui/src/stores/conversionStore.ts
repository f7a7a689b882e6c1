import { create } from "zustand";
import type { ConversionOptions, ConversionProgress, ConversionResult } from "../types/records";
import { DEFAULT_OPTIONS } from "./defaults";

export interface ConversionStore {
  options: ConversionOptions;
  isConverting: boolean;
  progress: ConversionProgress | null;
  lastResult: ConversionResult | null;
  error: string | null;
  setOptions: (options: Partial<ConversionOptions>) => void;
  setIsConverting: (isConverting: boolean) => void;
  setProgress: (progress: ConversionProgress | null) => void;
  setLastResult: (result: ConversionResult | null) => void;
  setError: (error: string | null) => void;
}

export const useConversionStore = create<ConversionStore>()((set) => ({
  options: DEFAULT_OPTIONS,
  isConverting: false,
  progress: null,
  lastResult: null,
  error: null,
  setOptions: (options) => set((state) => ({ options: { ...state.options, ...options } })),
  setIsConverting: (isConverting) => set({ isConverting }),
  setProgress: (progress) => set({ progress }),
  setLastResult: (lastResult) => set({ lastResult }),
  setError: (error) => set({ error }),
}));
