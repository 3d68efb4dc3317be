// The command surface as the interface sees it: one map from command name to its arguments (by
// their camelCase keys) and its reply, and one thin positional wrapper per command that the
// interface sends. Single-store commands go through callCommand (and so past the company
// screen's re-route hook); company commands go straight to the core.

import { callCommand, invokeBackend } from './bridge';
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
type None = Record<string, never>;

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

const none = {} as None;

// State stores.
export const getStore = () => callCommand('get_store', none);
export const saveStore = (store: Store) => callCommand('save_store', { store });
export const listPatterns = () => callCommand('list_patterns', none);
export const listCoverageGroups = () => callCommand('list_coverage_groups', none);
export const listCalendar = (year: number, month: number) => callCommand('list_calendar', { year, month });
export const saveCalendarDay = (date: string, kind: string, note: string) =>
  callCommand('save_calendar_day', { date, kind, note });
export const listWishes = (year: number, month: number) => callCommand('list_wishes', { year, month });
export const setWish = (wish: DayWish) => callCommand('set_wish', { wish });
export const clearWish = (staffId: Id, date: string) => callCommand('clear_wish', { staffId, date });
export const buildPlanInput = (year: number, month: number) => callCommand('build_plan_input', { year, month });
export const getSchedulingRules = () => callCommand('get_scheduling_rules', none);
export const listAssignments = (year: number, month: number) => callCommand('list_assignments', { year, month });
export const setAssignment = (assignment: Assignment) => callCommand('set_assignment', { assignment });
export const clearAssignment = (staffId: Id, date: string) => callCommand('clear_assignment', { staffId, date });
export const diagnoseCurrent = (year: number, month: number) => callCommand('diagnose_current', { year, month });
export const makeShift = (year: number, month: number) => callCommand('make_shift', { year, month });
export const carryLastMonth = (year: number, month: number) => callCommand('carry_last_month', { year, month });
export const legalReport = (year: number, month: number, basis: string) =>
  callCommand('legal_report', { year, month, basis });
export const listRoles = () => callCommand('list_roles', none);
export const addRole = (name: string) => callCommand('add_role', { name });
export const listStaff = (includeRetired: boolean) => callCommand('list_staff', { includeRetired });
export const saveStaff = (input: StaffInput) => callCommand('save_staff', { input });

// Application root.
export const companyStatus = () => invokeBackend('company_status', none);
export const startupTrouble = () => callCommand('startup_trouble', none);
export const startupNotice = () => callCommand('startup_notice', none);
export const openManual = (mode?: string | null) => callCommand('open_manual', { mode: mode ?? null });
export const workReport = (year: number, month: number, basis: string) =>
  callCommand('work_report', { year, month, basis });

// Update check.
export const updateState = () => callCommand('update_state', none);
export const setUpdateCheck = (on: boolean) => callCommand('set_update_check', { on });
export const updateChecked = (found: string | null) => callCommand('update_checked', { found });
export const applyUpdate = () => callCommand('apply_update', none);

// Roster grid, popover and dialogs.
export const staffingDetail = (year: number, month: number) => callCommand('staffing_detail', { year, month });
export const daySummary = (year: number, month: number, date: string) =>
  callCommand('day_summary', { year, month, date });
export const replacementCandidates = (year: number, month: number, date: string, patternId: Id, roleIds: Id[]) =>
  callCommand('replacement_candidates', { year, month, date, patternId, roleIds });
export const diagnoseBefore = (year: number, month: number) => callCommand('diagnose_before', { year, month });
export const carryPreview = (year: number, month: number) => callCommand('carry_preview', { year, month });
export const listShiftBackups = (year: number, month: number) => callCommand('list_shift_backups', { year, month });
export const restoreShiftBackup = (backupId: Id) => callCommand('restore_shift_backup', { backupId });
export const previewShift = (year: number, month: number) => callCommand('preview_shift', { year, month });
export const shiftSvg = (year: number, month: number) => callCommand('shift_svg', { year, month });
export const exportShift = (year: number, month: number, kind: string, path: string) =>
  callCommand('export_shift', { year, month, kind, path });

// Store switcher.
export const listStoreProfiles = () => callCommand('list_store_profiles', none);
export const switchStoreProfile = (id: Id) => callCommand('switch_store_profile', { id });
export const createStoreProfile = (name: string) => callCommand('create_store_profile', { name });

// Setup wizard and conditions.
export const setSetupStep = (step: number) => callCommand('set_setup_step', { step });
export const savePattern = (pattern: PatternInput) => callCommand('save_pattern', { pattern });
export const deletePattern = (id: Id) => callCommand('delete_pattern', { id });
export const patternInUse = (id: Id) => callCommand('pattern_in_use', { id });
export const getNeeds = (dayKind: string) => callCommand('get_needs', { dayKind });
export const saveNeeds = (dayKind: string, cells: NeedCell[]) => callCommand('save_needs', { dayKind, cells });
export const getNeedOverride = (date: string) => callCommand('get_need_override', { date });
export const saveNeedOverride = (date: string, cells: NeedCell[]) => callCommand('save_need_override', { date, cells });
export const saveCoverageGroup = (group: CoverageGroupInput) => callCommand('save_coverage_group', { group });
export const deleteCoverageGroup = (id: Id) => callCommand('delete_coverage_group', { id });
export const renameRole = (id: Id, name: string) => callCommand('rename_role', { id, name });
export const setRoleActive = (id: Id, active: boolean) => callCommand('set_role_active', { id, active });
export const roleUsage = (id: Id) => callCommand('role_usage', { id });
export const deleteRole = (id: Id) => callCommand('delete_role', { id });
export const saveSchedulingRules = (rules: SchedulingRules) => callCommand('save_scheduling_rules', { rules });

// Records screen.
export const listActual = (year: number, month: number) => callCommand('list_actual', { year, month });
export const setActual = (actual: ActualWork) => callCommand('set_actual', { actual });
export const clearActual = (staffId: Id, date: string) => callCommand('clear_actual', { staffId, date });
export const checkPin = (pin: string) => callCommand('check_pin', { pin });

// Settings.
export const getLegalSettings = () => callCommand('get_legal_settings', none);
export const saveLegalSettings = (pairs: SettingPair[]) => callCommand('save_legal_settings', { pairs });
export const setCostLock = (on: boolean, pin?: string | null) => callCommand('set_cost_lock', { on, pin: pin ?? null });
export const companyEnable = () => invokeBackend('company_enable', none);
export const makeBackup = (path: string) => callCommand('make_backup', { path });
export const checkBackup = (path: string) => callCommand('check_backup', { path });
export const listAutoBackups = () => callCommand('list_auto_backups', none);
export const restoreBackup = (path: string) => callCommand('restore_backup', { path });
export const backupFileName = () => callCommand('backup_file_name', none);

// Company screens: never re-routed.
export const companyPrint = (year: number, month: number, kind: string, storeIds: Id[], personId: Id | null) =>
  invokeBackend('company_print', { year, month, kind, storeIds, personId });
export const companyExport = (
  year: number,
  month: number,
  kind: string,
  storeIds: Id[],
  personId: Id | null,
  path: string,
) => invokeBackend('company_export', { year, month, kind, storeIds, personId, path });
export const companyJinjerCsv = (year: number, month: number, storeId: Id, templatePath: string, path: string) =>
  invokeBackend('company_jinjer_csv', { year, month, storeId, templatePath, path });
