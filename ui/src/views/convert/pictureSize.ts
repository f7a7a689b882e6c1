// How large the preview draws the picture: its own pixel size scaled by the zoom, so that
// 100% shows every pixel of the photo as it is.

export interface Room {
  width: number;
  height: number;
}

export function pictureSize(picture: Room, zoom: number): Room {
  const scale = zoom / 100;
  return { width: Math.max(Math.round(picture.width * scale), 1), height: Math.max(Math.round(picture.height * scale), 1) };
}
