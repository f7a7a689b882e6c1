import { Lightbulb } from "lucide-react";

export function TipsBox({ title, tips }: { title: string; tips: readonly string[] }) {
  return (
    <aside className="generator-tips" aria-label={title}>
      <h2>
        <Lightbulb size={18} aria-hidden="true" />
        {title}
      </h2>
      <ul>
        {tips.map((tip) => (
          <li key={tip}>{tip}</li>
        ))}
      </ul>
    </aside>
  );
}
