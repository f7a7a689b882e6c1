import "./ViewPlaceholder.css";

/** Stands in for a view until it is built: just its title. */
export function ViewPlaceholder({ title }: { title: string }) {
  return (
    <section className="view-placeholder" aria-label={title}>
      <h1>{title}</h1>
    </section>
  );
}
