import { Gauge, Zap } from "lucide-react";
import { FormatCards } from "../../components/FormatCards";
import { QualitySlider } from "../../components/QualitySlider";
import { CONVERT_EVENT } from "../../pageEvents";
import { useConversionStore } from "../../stores/conversionStore";
import { useImageStore } from "../../stores/imageStore";
import { runConversion } from "./conversionRun";
import { EstimateBox } from "./EstimateBox";
import { ResizeSettings } from "./ResizeSettings";
import { RunButtons, RunOutcome } from "./RunControls";
import { usePageEvent } from "./usePageEvent";
import { useSizeEstimate } from "./useSizeEstimate";
import "./ConversionSettingsPanel.css";

/** The options of the next conversion above, the estimate, outcome and run button below. */
export function ConversionSettingsPanel() {
  const options = useConversionStore((state) => state.options);
  const setOptions = useConversionStore((state) => state.setOptions);
  const image = useImageStore((state) => state.currentImage);
  const { estimate, estimating } = useSizeEstimate(image, options);

  // runConversion itself ignores the shortcut without an image or while a run is going.
  usePageEvent(CONVERT_EVENT, () => void runConversion());

  return (
    <section className="convert-settings" aria-labelledby="convert-settings-title">
      <div className="convert-settings-scroll">
        <h2 id="convert-settings-title" className="convert-settings-title">
          CONVERSION SETTINGS
        </h2>

        <div className="convert-settings-section">
          <h3 className="label">OUTPUT FORMAT</h3>
          <FormatCards value={options.format} onChange={(format) => setOptions({ format })} />
        </div>

        <div className="convert-settings-section">
          <div className="convert-settings-row">
            <label className="label convert-settings-icon-label" htmlFor="convert-quality">
              <Zap size={16} aria-hidden="true" />
              QUALITY
            </label>
            <span className="convert-settings-value">{`${options.quality}%`}</span>
          </div>
          <QualitySlider id="convert-quality" value={options.quality} onChange={(quality) => setOptions({ quality })} />
          <div className="convert-settings-captions">
            <span>Smaller file</span>
            <span>Better quality</span>
          </div>
        </div>

        <div className="convert-settings-section">
          <div className="convert-settings-row">
            <label className="label convert-settings-icon-label" htmlFor="convert-speed">
              <Gauge size={16} aria-hidden="true" />
              SPEED
            </label>
            <span className="convert-settings-value">{options.speed}</span>
          </div>
          <input
            id="convert-speed"
            type="range"
            min={1}
            max={10}
            step={1}
            value={options.speed}
            onChange={(event) => setOptions({ speed: Number(event.target.value) })}
          />
          <div className="convert-settings-captions">
            <span>Smaller (slow)</span>
            <span>Faster (larger)</span>
          </div>
        </div>

        <div className="convert-settings-section">
          <h3 className="label">OPTIONS</h3>
          <label className="convert-settings-check">
            <input
              type="checkbox"
              checked={options.lossless}
              onChange={(event) => setOptions({ lossless: event.target.checked })}
            />
            Lossless compression
          </label>
          <label className="convert-settings-check">
            <input
              type="checkbox"
              checked={options.stripMetadata}
              onChange={(event) => setOptions({ stripMetadata: event.target.checked })}
            />
            Strip metadata
          </label>
          <p className="convert-settings-note">(EXIF, GPS, etc. — when off, EXIF is preserved on JPEG/PNG output)</p>
        </div>

        <ResizeSettings rule={options.resize} onChange={(resize) => setOptions({ resize })} />
      </div>

      {/* When the window is short the outcome boxes scroll in their own band, so that they
          neither push the run button away nor squeeze the settings above out of reach. */}
      <div className="convert-settings-footer">
        <div className="convert-settings-outcome">
          {image !== null && <EstimateBox originalSize={image.size} estimate={estimate} estimating={estimating} />}
          <RunOutcome />
        </div>
        <RunButtons imageLoaded={image !== null} />
      </div>
    </section>
  );
}
