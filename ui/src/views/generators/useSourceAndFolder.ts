// The source image and output folder of a generator view, chosen through the shell's dialogs.
import { useState } from "react";
import { pickFolder, pickSourceImage } from "../../lib/pickers";

export function useSourceAndFolder(sourceTitle: string, folderTitle: string) {
  const [source, setSource] = useState<string | null>(null);
  const [folder, setFolder] = useState<string | null>(null);

  const chooseSource = async () => {
    try {
      const path = await pickSourceImage(sourceTitle);
      if (path) setSource(path);
    } catch (error) {
      console.error("Failed to select source:", error);
    }
  };
  const chooseFolder = async () => {
    try {
      const path = await pickFolder(folderTitle);
      if (path) setFolder(path);
    } catch (error) {
      console.error("Failed to select output:", error);
    }
  };
  const clear = () => {
    setSource(null);
    setFolder(null);
  };
  return { source, folder, chooseSource, chooseFolder, clear };
}
