// Hands the run's display to the launch helpers of each test file.
import { inject } from "vitest";

process.env.TARNVALE_TEST_DISPLAY = inject("display");
