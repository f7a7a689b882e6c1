// How large the preview draws the picture: its own size, shrunk to fit the stage when it
// is larger, then scaled by the zoom.

export interface Room {
  width: number;
  height: number;
}

/** Space kept free around the picture at 100%, in pixels. */
export const STAGE_MARGIN = 16;

export function pictureSize(picture: Room, stage: Room | null, zoom: number): Room {
  const free = stage && {
    width: Math.max(stage.width - 2 * STAGE_MARGIN, 1),
    height: Math.max(stage.height - 2 * STAGE_MARGIN, 1),
  };
  const fit = free && picture.width > 0 && picture.height > 0
    ? Math.min(1, free.width / picture.width, free.height / picture.height)
    : 1;
  const scale = fit * (zoom / 100);
  return { width: Math.max(Math.round(picture.width * scale), 1), height: Math.max(Math.round(picture.height * scale), 1) };
}
