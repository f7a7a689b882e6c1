import { useEffect } from "react";
import { useUiStore, watchSystemScheme } from "../stores/uiStore";

/** Applies the stored theme once, then follows the system's scheme while the theme is "system". */
export function useThemeSync(): void {
  const theme = useUiStore((state) => state.theme);

  useEffect(() => {
    const { theme: stored, setTheme } = useUiStore.getState();
    setTheme(stored);
  }, []);

  useEffect(() => {
    if (theme !== "system") return;
    return watchSystemScheme(() => useUiStore.getState().setTheme("system"));
  }, [theme]);
}
