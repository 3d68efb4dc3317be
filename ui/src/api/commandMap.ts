// The command surface's types: one map from command name to its arguments (by their camelCase
// keys) and its reply. Both the bridge and the wrappers of commands.ts read it.

import type {
  ActualWork,
  Assignment,
  Backup,
  BackupCheck,
  BackupFile,
  CalendarDay,
  Candidate,
  CarryPreview,
  CompanyStatus,
  CoverageGroup,
  CoverageGroupInput,
  DayStaffing,
  DayWish,
  Finding,
  Id,
  LegalReport,
  LegalSettings,
  MakeShiftResult,
  NeedCell,
  Pattern,
  PatternInput,
  PlanInput,
  Profiles,
  Role,
  RoleUsage,
  SchedulingRules,
  SettingPair,
  Staff,
  StaffInput,
  Store,
  UpdateState,
  WorkReport,
} from './types';

type Month = { year: number; month: number };
export type None = Record<string, never>;

export interface Commands {
  add_role: [{ name: string }, Id];
  apply_update: [None, string];
  backup_file_name: [None, string];
  build_plan_input: [Month, PlanInput];
  carry_last_month: [Month, MakeShiftResult];
  carry_preview: [Month, CarryPreview];
  check_backup: [{ path: string }, BackupCheck];
  check_pin: [{ pin: string }, boolean];
  clear_actual: [{ staffId: Id; date: string }, null];
  clear_assignment: [{ staffId: Id; date: string }, null];
  clear_sample_staff: [None, number];
  clear_wish: [{ staffId: Id; date: string }, null];
  company_command: [
    { op: string; year: number; month: number; payload: unknown; revision: number | null },
    unknown,
  ];
  company_enable: [None, null];
  company_export: [
    { year: number; month: number; kind: string; storeIds: Id[]; personId: Id | null; path: string },
    null,
  ];
  company_jinjer_csv: [
    { year: number; month: number; storeId: Id; templatePath: string; path: string },
    null,
  ];
  company_print: [{ year: number; month: number; kind: string; storeIds: Id[]; personId: Id | null }, string[]];
  company_status: [None, CompanyStatus];
  create_store_profile: [{ name: string }, Id];
  day_summary: [Month & { date: string }, [number, number]];
  delete_coverage_group: [{ id: Id }, null];
  delete_pattern: [{ id: Id }, null];
  delete_role: [{ id: Id }, null];
  diagnose_before: [Month, Finding[]];
  diagnose_current: [Month, Finding[]];
  export_shift: [Month & { kind: string; path: string }, number];
  get_legal_settings: [None, LegalSettings];
  get_need_override: [{ date: string }, NeedCell[]];
  get_needs: [{ dayKind: string }, NeedCell[]];
  get_scheduling_rules: [None, SchedulingRules];
  get_store: [None, Store];
  get_wage_rates: [None, [string, number][]];
  legal_report: [Month & { basis: string }, LegalReport];
  list_actual: [Month, ActualWork[]];
  list_assignments: [Month, Assignment[]];
  list_auto_backups: [None, BackupFile[]];
  list_calendar: [Month, CalendarDay[]];
  list_coverage_groups: [None, CoverageGroup[]];
  list_patterns: [None, Pattern[]];
  list_roles: [None, Role[]];
  list_shift_backups: [Month, Backup[]];
  list_staff: [{ includeRetired: boolean }, Staff[]];
  list_store_profiles: [None, Profiles];
  list_wishes: [Month, DayWish[]];
  make_backup: [{ path: string }, null];
  make_shift: [Month, MakeShiftResult];
  open_manual: [{ mode: string | null }, null];
  pattern_in_use: [{ id: Id }, number];
  preview_shift: [Month, string];
  rename_role: [{ id: Id; name: string }, null];
  replacement_candidates: [Month & { date: string; patternId: Id; roleIds: Id[] }, Candidate[]];
  restore_backup: [{ path: string }, null];
  restore_shift_backup: [{ backupId: Id }, null];
  role_usage: [{ id: Id }, RoleUsage];
  save_calendar_day: [{ date: string; kind: string; note: string }, null];
  save_coverage_group: [{ group: CoverageGroupInput }, Id];
  save_legal_settings: [{ pairs: SettingPair[] }, null];
  save_need_override: [{ date: string; cells: NeedCell[] }, null];
  save_needs: [{ dayKind: string; cells: NeedCell[] }, null];
  save_pattern: [{ pattern: PatternInput }, Id];
  save_scheduling_rules: [{ rules: SchedulingRules }, null];
  save_staff: [{ input: StaffInput }, Id];
  save_store: [{ store: Store }, null];
  set_actual: [{ actual: ActualWork }, null];
  set_assignment: [{ assignment: Assignment }, null];
  set_cost_lock: [{ on: boolean; pin: string | null }, null];
  set_role_active: [{ id: Id; active: boolean }, null];
  set_setup_step: [{ step: number }, null];
  set_update_check: [{ on: boolean }, null];
  set_wish: [{ wish: DayWish }, null];
  shift_svg: [Month, string];
  staffing_detail: [Month, DayStaffing[]];
  startup_trouble: [None, string | null];
  startup_notice: [None, string | null];
  storage_info: [None, string];
  switch_store_profile: [{ id: Id }, null];
  update_checked: [{ found: string | null }, null];
  update_state: [None, UpdateState];
  work_report: [Month & { basis: string }, WorkReport];
}

export type CommandName = keyof Commands;
export type CommandArgs<K extends CommandName> = Commands[K][0];
export type CommandResult<K extends CommandName> = Commands[K][1];
