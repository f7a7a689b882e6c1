import { AlertCircle, CheckCircle2 } from "lucide-react";
import type { ConversionResult } from "../../types/records";
import { runSummary } from "./macroRules";

export function MacroResultBox({ result }: { result: ConversionResult }) {
  return (
    <div className="macro-result" role="status">
      <CheckCircle2 size={22} aria-hidden="true" />
      <div className="macro-result-text">
        <p className="macro-result-path" title={result.outputPath}>
          Saved to {result.outputPath}
        </p>
        <p>{runSummary(result)}</p>
      </div>
    </div>
  );
}

export function MacroErrorBox({ text }: { text: string }) {
  return (
    <div className="macro-error" role="alert">
      <AlertCircle size={22} aria-hidden="true" />
      <p>{text}</p>
    </div>
  );
}
