// The real frame plus what the page tests need to reach: the stores, a ConfirmModal
// and a view that takes dropped files (the views that use them are built elsewhere).
import { useCallback, useState } from "react";
import { createRoot } from "react-dom/client";
import "../../src/bridge";
import "../../src/styles/index.css";
import { AppRoot } from "../../src/app/AppRoot";
import { ConfirmDialog } from "../../src/components/ConfirmDialog";
import { ConfirmModal } from "../../src/components/ConfirmModal";
import { useWindowDragDrop } from "../../src/hooks/useWindowDragDrop";
import { useConversionStore } from "../../src/stores/conversionStore";
import { useImageStore } from "../../src/stores/imageStore";
import { useSettingsStore } from "../../src/stores/settingsStore";
import { useUiStore } from "../../src/stores/uiStore";

interface HarnessLog {
  modal: string[];
  dialog: string[];
  drops: string[][];
  enters: string[][];
  leaves: number;
}

const log: HarnessLog = { modal: [], dialog: [], drops: [], enters: [], leaves: 0 };

function DropProbe() {
  const onDrop = useCallback((paths: string[]) => log.drops.push(paths), []);
  const onEnter = useCallback((paths: string[]) => log.enters.push(paths), []);
  const onLeave = useCallback(() => void log.leaves++, []);
  useWindowDragDrop(onDrop, onEnter, onLeave);
  return <p data-testid="drop-probe">drop probe</p>;
}

function Harness() {
  const [modal, setModal] = useState(false);
  const [dialog, setDialog] = useState(false);
  const [probe, setProbe] = useState(false);
  Object.assign(window, {
    __harness: {
      log,
      ui: useUiStore,
      conversion: useConversionStore,
      image: useImageStore,
      settings: useSettingsStore,
      openModal: () => setModal(true),
      openDialog: () => setDialog(true),
      showProbe: (show: boolean) => setProbe(show),
    },
  });
  return (
    <>
      <AppRoot />
      {probe && <DropProbe />}
      <ConfirmModal
        open={modal}
        title="Delete preset?"
        message='Delete the preset "Web" ? This cannot be undone.'
        confirmText="Delete"
        tone="danger"
        onCancel={() => {
          log.modal.push("cancel");
          setModal(false);
        }}
        onConfirm={() => {
          log.modal.push("confirm");
          setModal(false);
        }}
      />
      {dialog && (
        <ConfirmDialog
          title="Clear history?"
          message="Every entry goes."
          confirmLabel="CLEAR"
          danger
          onCancel={() => {
            log.dialog.push("cancel");
            setDialog(false);
          }}
          onConfirm={() => {
            log.dialog.push("confirm");
            setDialog(false);
          }}
        />
      )}
    </>
  );
}

createRoot(document.getElementById("root")!).render(<Harness />);
