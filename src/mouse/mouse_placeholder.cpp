// Placeholder until the mouse interface lands.
