import { useEffect, useRef, useState } from "react";
import { converterApi } from "../../api/converterApi";
import type { ConversionOptions, ImageInfo, SizeEstimate } from "../../types/records";

export const ESTIMATE_DEBOUNCE_MS = 300;

/**
 * The live size estimate: sent once editing rests for 300 ms, with the image and options
 * of that moment; answers to any earlier request are dropped, whatever order they arrive in.
 */
export function useSizeEstimate(image: ImageInfo | null, options: ConversionOptions) {
  const [estimate, setEstimate] = useState<SizeEstimate | null>(null);
  const [estimating, setEstimating] = useState(false);
  const requests = useRef(0);

  useEffect(() => {
    if (image === null) {
      // Outstanding answers belong to an image that is gone.
      requests.current++;
      setEstimate(null);
      setEstimating(false);
      return;
    }
    const request = ++requests.current;
    const current = () => request === requests.current;
    setEstimating(true);
    const timer = setTimeout(() => {
      converterApi
        .estimateSize(image.path, options)
        .then(
          (answer) => {
            if (current()) setEstimate(answer);
          },
          (error) => {
            if (current()) console.error("Failed to estimate size:", error);
          },
        )
        .finally(() => {
          if (current()) setEstimating(false);
        });
    }, ESTIMATE_DEBOUNCE_MS);
    return () => clearTimeout(timer);
  }, [image, options]);

  return { estimate, estimating };
}
