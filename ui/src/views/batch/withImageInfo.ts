// Image facts for listed files, asked of the native side a few files at a time: a
// folder of thousands would otherwise send thousands of calls at once.
import { converterApi } from "../../api/converterApi";
import type { BatchItem } from "./batchRules";

export const IMAGE_INFO_CALLS_AT_ONCE = 8;

/** The rows with `info` attached where get_image_info answered; resolves once every call has. */
export async function withImageInfo(rows: readonly BatchItem[]): Promise<BatchItem[]> {
  const result = rows.slice();
  let next = 0;
  const worker = async () => {
    while (next < rows.length) {
      const index = next++;
      try {
        const info = await converterApi.getImageInfo(rows[index].path);
        result[index] = { ...rows[index], info };
      } catch {
        // The row stays without thumbnail and dimensions; the file is still sent.
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(IMAGE_INFO_CALLS_AT_ONCE, rows.length) }, worker));
  return result;
}
