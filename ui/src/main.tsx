import { createRoot } from "react-dom/client";
import "./bridge";
import "./styles/index.css";
import { AppRoot } from "./app/AppRoot";

const container = document.getElementById("root");
if (container) createRoot(container).render(<AppRoot />);
