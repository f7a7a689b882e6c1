import { useCallback, useRef, useState } from "react";
import { converterApi } from "../../api/converterApi";
import { errorText, openDialog } from "../../bridge";
import { extensionOf, IMAGE_EXTENSIONS, isImageExtension } from "../../lib/imageFiles";
import { useConversionStore } from "../../stores/conversionStore";
import { useImageStore } from "../../stores/imageStore";

/**
 * Loading an image into the convert view: the extension check, get_image_info and the
 * decoding flag. When loads overlap, only the latest one's answer is kept.
 */
export function useImageLoader() {
  const [decoding, setDecoding] = useState(false);
  const latestLoad = useRef(0);

  const load = useCallback(async (path: string) => {
    const conversion = useConversionStore.getState();
    const extension = extensionOf(path);
    if (!isImageExtension(extension)) {
      conversion.setError(`Unsupported file format: .${extension}`);
      return;
    }
    const load = ++latestLoad.current;
    setDecoding(true);
    conversion.setError(null);
    try {
      const info = await converterApi.getImageInfo(path);
      if (load === latestLoad.current) useImageStore.getState().setCurrentImage(info);
    } catch (error) {
      console.error("Failed to load image:", error);
      // The raw text: the user chose this file and should see what the native side said.
      if (load === latestLoad.current) conversion.setError(`Failed to load image: ${errorText(error)}`);
    } finally {
      if (load === latestLoad.current) setDecoding(false);
    }
  }, []);

  const browse = useCallback(async () => {
    let answer: string | string[] | null;
    try {
      answer = await openDialog({ multiple: false, filters: [{ name: "Images", extensions: [...IMAGE_EXTENSIONS] }] });
    } catch (error) {
      console.error("Failed to open file dialog:", error);
      return;
    }
    const path = Array.isArray(answer) ? answer[0] : answer;
    if (typeof path === "string") await load(path);
  }, [load]);

  return { decoding, load, browse };
}
